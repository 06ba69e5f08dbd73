/* Loops that three functions repeat, whose shared part starts at the loop
   head: the jump after the call comes back to the head from outside the
   shared part, so the head must stay in each function, in front of the
   call, and the shared copy gets a label of its own. */
#define CHECK(n, cond) if (!(cond)) return n

int z2;
int rounds;

void tick(void)
{
    rounds++;
}

void spin_a(void)
{
    for (;;)
        if (z2++) {
            tick();
            if (rounds >= 3)
                return;
        }
}

void spin_b(void)
{
    for (;;)
        if (z2++) {
            tick();
            if (rounds >= 5)
                return;
        }
}

void spin_c(void)
{
    for (;;)
        if (z2++) {
            tick();
            if (rounds >= 7)
                return;
        }
}

int main(void)
{
    z2 = -2;
    spin_a();
    CHECK(1, rounds == 3 && z2 == 2);
    spin_b();
    CHECK(2, rounds == 5 && z2 == 4);
    z2 = 0;
    spin_c();
    CHECK(3, rounds == 7 && z2 == 3);
    return 0;
}
