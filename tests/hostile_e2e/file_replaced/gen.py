# Writes big.csv (1,500,000 rows in the order of g, four values; x counting; y at random) and
# other.csv (the same columns, 1,200,000 rows), the file renamed over big.csv while the program
# runs.
import random


def write(name, rows, seed):
    rnd = random.Random(seed)
    with open(name, 'w') as f:
        f.write('g,x,y\n')
        for i in range(rows):
            f.write('%s,%d,%.3f\n' % ('abcd'[i * 4 // rows], i, rnd.random() * 100))


write('big.csv', 1500000, 1)
write('other.csv', 1200000, 2)
