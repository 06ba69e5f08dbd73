/* For the comparison run of tests/sim/run-csmith with avr-gcc in simavr:
   putchar writes to the first UART, which simavr prints, and the program
   ends by sleeping with interrupts off, which ends simavr. */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <stdio.h>

static int uart_put(char c, FILE *stream) {
    (void)stream;
    while (!(UCSR0A & (1 << UDRE0)))
        ;
    UDR0 = c;
    return 0;
}

static FILE uart = FDEV_SETUP_STREAM(uart_put, NULL, _FDEV_SETUP_WRITE);

__attribute__((constructor)) static void uart_open(void) {
    stdout = &uart;
}

__attribute__((naked, used, section(".fini8"))) static void stop(void) {
    cli();
    sleep_cpu();
}
