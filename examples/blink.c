/* Toggles a port pin with a busy-wait delay: a minimal MAXQ program. */

volatile unsigned int port_out;

static void delay(unsigned int count)
{
    while (count--) {
    }
}

int main(void)
{
    for (;;) {
        port_out ^= 1u;
        delay(1000u);
    }
}
