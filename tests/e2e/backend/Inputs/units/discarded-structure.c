/* Structure values nobody reads: a call's result, a local and a global
   left in expression statements. The calls still happen. */
struct s { double d; long l; };

struct s global;
int calls;

struct s make(void)
{
    calls++;
    return global;
}

struct s (*maker)(void) = make;

int main(void)
{
    struct s local = global;
    make();
    maker();
    local;
    global;
    (void)make();
    return calls != 3;
}
