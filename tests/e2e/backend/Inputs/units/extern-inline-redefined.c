/* A GNU "extern inline" definition followed by a plain one: the later
   definition is the function, under one label, also for the calls made
   before it. */
extern inline int twice(int x) { return x + x; }

int early(int y)
{
    return twice(y) - 1;
}

int twice(int x) { return x * 3; }

int use(int y)
{
    return twice(y) + 1;
}
