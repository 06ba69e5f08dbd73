/* A names and a common block in one asm statement, and a data block of
   its own in the next: the block's rows follow the code between its lines.
   With SPLIT, a data block starts in one function and ends in another. */
void f(void) {
    asm("CFI Names n1\n CFI StackFrame CFA SP DATA\n CFI Resource SP:16, RA:16\n"
        " CFI EndNames n1\n CFI Common c1 Using n1\n CFI CodeAlign 2\n"
        " CFI ReturnAddress RA CODE\n CFI CFA SP+2\n CFI RA Frame(CFA, -2)\n"
        " CFI SP Undefined\n CFI EndCommon c1");
    asm(" NOP\n CFI Block b1 Using c1\n CFI NoFunction\n NOP\n CFI CFA SP+4\n NOP\n"
        " CFI EndBlock b1");
}
#ifdef SPLIT
void g(void) { asm("CFI Block b2 Using c1\n CFI NoFunction"); }
void h(void) { asm("CFI EndBlock b2"); }
#endif
