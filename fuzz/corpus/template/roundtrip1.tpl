define statgraph qvplot;begingraph / collation=binary;layout overlay;ScatterPlot X=Height Y=Weight / primary=true;endlayout;endgraph;end;
