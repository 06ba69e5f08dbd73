/* GNU label addresses and computed gotos: tables of label addresses, an
   interpreter loop, label addresses stored, compared and offset, and a
   routine with its own table called from several places. */
#define CHECK(n, cond) if (!(cond)) return n

/* A static table of label addresses indexed by the argument. */
static int table(int i)
{
    static void *const targets[] = { &&zero, &&one, &&two, &&three };
    goto *targets[i];
zero:
    return 10;
one:
    return 21;
two:
    return 32;
three:
    return 43;
}

/* A tiny stack machine: each opcode jumps straight to the next one's code
   through a table built on the stack. */
enum { PUSH, ADD, MUL, DUP, HALT };

static int run(const unsigned char *code)
{
    void *dispatch[] = { &&push, &&add, &&mul, &&dup, &&halt };
    int stack[8];
    int sp = 0;
    goto *dispatch[*code];
push:
    stack[sp++] = code[1];
    code += 2;
    goto *dispatch[*code];
add:
    sp--;
    stack[sp - 1] += stack[sp];
    code++;
    goto *dispatch[*code];
mul:
    sp--;
    stack[sp - 1] *= stack[sp];
    code++;
    goto *dispatch[*code];
dup:
    stack[sp] = stack[sp - 1];
    sp++;
    code++;
    goto *dispatch[*code];
halt:
    return stack[sp - 1];
}

/* A loop whose back edge is a computed goto. */
static int countdown(int n)
{
    void *next = &&body;
    int sum = 0;
body:
    sum += n;
    n--;
    next = n > 0 ? &&body : &&done;
    goto *next;
done:
    return sum;
}

/* Offsets from one label, as threaded interpreters keep them. */
static int offsets(int i)
{
    int delta[3];
    delta[0] = &&a - &&a;
    delta[1] = &&b - &&a;
    delta[2] = &&c - &&a;
    goto *(&&a + delta[i]);
a:
    return 100;
b:
    return 200;
c:
    return 300;
}

void *volatile saved;

static int stored(int which)
{
    saved = which ? &&left : &&right;
    if (saved == &&left)
        goto *saved;
    if (saved != &&right)
        return -1;
    goto *saved;
left:
    return 1;
right:
    return 2;
}

/* The same label addresses seen twice, and a null that none of them is. */
static int compare(void)
{
    void *p = &&here, *q = &&here, *r = &&there;
    if (p != q || p == r || !p || !r)
        return 0;
    goto *r;
here:
    return 0;
there:
    return 1;
}

/* A table the routine changes: the static starts from its label addresses. */
static int rotate(void)
{
    static void *ring[] = { &&first, &&second };
    void *go = ring[0];
    ring[0] = ring[1];
    ring[1] = go;
    goto *go;
first:
    return 1;
second:
    return 2;
}

/* Called from several places with its table, so that an inlined copy keeps
   its own targets. */
static int pick(int i)
{
    static void *const steps[] = { &&low, &&high };
    goto *steps[i & 1];
low:
    return i * 2;
high:
    return i * 3;
}

/* Labels that every computed goto of the routine reaches have the same
   predecessors: a copy is read after two of them and dead after the third,
   a value is read after one only. */
static int joins(int i)
{
    static void *const to[] = { &&use_copy, &&use_value, &&out };
    int value = 7;
    int copy = i;
    int steps = 0;
    goto *to[i];
use_copy:
    steps += copy;
    copy = value + 1;
    value = 2;
    goto *to[1];
use_value:
    steps += value * 10;
    value = copy;
    goto *to[2];
out:
    return steps + value;
}

volatile int way;

int main(void)
{
    static const unsigned char program[] = { PUSH, 6, DUP, MUL, PUSH, 7, ADD, HALT };
    CHECK(1, table(0) == 10);
    CHECK(2, table(1) == 21);
    CHECK(3, table(2) == 32);
    CHECK(4, table(3) == 43);
    CHECK(5, run(program) == 43);
    CHECK(6, countdown(5) == 15);
    CHECK(7, countdown(1) == 1);
    CHECK(8, offsets(0) == 100);
    CHECK(9, offsets(1) == 200);
    CHECK(10, offsets(2) == 300);
    CHECK(11, stored(1) == 1);
    CHECK(12, stored(0) == 2);
    CHECK(13, compare() == 1);
    CHECK(14, pick(4) + pick(5) == 8 + 15);
    {
        int i, sum = 0;
        for (i = 0; i < 4; i++)
            sum += pick(i);
        CHECK(15, sum == 0 + 3 + 4 + 9);
    }
    CHECK(16, rotate() == 1);
    CHECK(17, rotate() == 2);
    CHECK(18, rotate() == 1);
    way = 0;
    CHECK(19, joins(way) == 20 + 8);
    way = 1;
    CHECK(20, joins(way) == 70 + 1);
    way = 2;
    CHECK(21, joins(way) == 0 + 7);
    return 0;
}
