/* Selects results by switches over dense, sparse, character, long and negative cases, and by one
   with a default alone. Unmatched values give -1 in sw1 and 0 in sw2, sw3, sw4 and sw6. The long
   operand of sw4 keeps 70000 apart from 4464, its low 16 bits. */
int sw1(int x){ switch(x){case 0: return 10; case 1: return 11; case 2: return 22; case 3: return 33; case 4: return 4; case 5: return 55; case 6: return 66; default: return -1;} }
int sw2(int x){ switch(x){case 1: return 1; case 100: return 2; case 1000: return 3; case -5: return 4;} return 0; }
int sw3(unsigned char c){ switch(c){case 'a': return 1; case 'b': return 2; case 'c': return 3; case 'd': return 4; case 'e': return 5; case 'f': return 6; case 'g': return 7; case 'h': return 8;} return 0; }
int sw4(long x){ switch(x){case 1: return 1; case 70000: return 2; case 3: return 3;} return 0; }
int sw5(int x){ switch(x){ default: return 3; } }
signed char sw6(signed char c){ switch(c){case -3: return 1; case -2: return 2; case -1: return 3; case 0: return 4; case 1: return 5; case 2: return 6; case 3: return 7;} return 0; }
