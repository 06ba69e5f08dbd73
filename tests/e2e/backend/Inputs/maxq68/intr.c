/* Interrupt handlers update cnt and flag; main spins until isr3 sets flag, so flag must be
   volatile to be reread. */
volatile int cnt; volatile unsigned char flag;
__interrupt void isr0(void){ cnt++; }
#pragma vector=3
__interrupt void isr3(void){ cnt += 3; flag = 1; }
#pragma vector=12
__interrupt void isr12(void){ long x = cnt; x *= 3; cnt = (int)(x / 5); }
__monitor int mon(void){ return cnt; }
int main(void){ while(!flag) ; return cnt; }
