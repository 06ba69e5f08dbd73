/* A traffic-light state machine driven by a tick counter: a switch over an
   enumeration, with the lamps in an 8-bit data object. Compile with -e. */

enum light { RED, RED_AMBER, GREEN, AMBER };

__data8 volatile unsigned char lamps;
__data8 static unsigned char ticks;

static enum light step(enum light state)
{
    switch (state) {
    case RED:
        lamps = 0x1;
        return ++ticks >= 30u ? RED_AMBER : RED;
    case RED_AMBER:
        lamps = 0x3;
        return ++ticks >= 33u ? GREEN : RED_AMBER;
    case GREEN:
        lamps = 0x4;
        return ++ticks >= 60u ? AMBER : GREEN;
    case AMBER:
    default:
        lamps = 0x2;
        if (++ticks >= 64u) {
            ticks = 0;
            return RED;
        }
        return AMBER;
    }
}

int main(void)
{
    enum light state = RED;
    for (;;)
        state = step(state);
}
