/* Counts the runs of the vector 15 handler in ticks. */
volatile int ticks;
#pragma vector=15
__interrupt void tick(void) { ticks++; }
