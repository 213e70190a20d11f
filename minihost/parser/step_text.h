// The text of the step being parsed, handed over by the runner before the procedure runs.
#pragma once
#include <string>

namespace minihost {

// text: everything after "PROC <name>" up to, not including, the RUN;, QUIT; or next PROC that
// ends the step. firstLine: the program line on which text begins (for messages).
// procedureName: the name after PROC; it becomes the keyword of the PROC statement's node.
void setStepText(std::string text, int firstLine, std::string procedureName = {});

const std::string& stepText();
int stepFirstLine();
const std::string& stepProcedureName();

}  // namespace minihost
