/* A receive ring buffer filled by an interrupt handler and drained by the
   main loop: the usual shape of a UART driver. Compile with -e. */

#define RX_SIZE 16u

__no_init __io volatile unsigned int UART_DATA @ 0x0C;
__no_init __io volatile unsigned int UART_STATUS @ 0x0E;

static volatile unsigned char rx_buffer[RX_SIZE];
static volatile unsigned char rx_head;
static volatile unsigned char rx_tail;
static unsigned int overruns;

#pragma vector = 3
__interrupt void uart_receive(void)
{
    unsigned char next = (unsigned char)((rx_head + 1u) % RX_SIZE);
    unsigned char byte = (unsigned char)UART_DATA;
    if (next == rx_tail) {
        ++overruns;
        return;
    }
    rx_buffer[rx_head] = byte;
    rx_head = next;
}

static int rx_get(void)
{
    unsigned char byte;
    unsigned char head = rx_head; /* one volatile read per statement */
    if (head == rx_tail)
        return -1;
    byte = rx_buffer[rx_tail];
    rx_tail = (unsigned char)((rx_tail + 1u) % RX_SIZE);
    return byte;
}

int main(void)
{
    unsigned int checksum = 0;
    for (;;) {
        int c = rx_get();
        if (c < 0)
            continue;
        checksum += (unsigned int)c;
        UART_STATUS = checksum;
    }
}
