/* Adds, multiplies, negates and compares floating-point values; fst doubles x as a float and only
   then widens the product into the double gd. */
float fadd(float a, float b){return a+b;} float fsub(float a, float b){return a-b;}
float fmul(float a, float b){return a*b;} float fdiv(float a, float b){return a/b;}
float fneg(float a){return -a;} int flt(float a, float b){return a<b;} int feq(float a, float b){return a==b;}
int fge(float a, float b){return a>=b;}
double dadd(double a, double b){return a+b;} double dmul(double a, double b){return a*b;}
float gf; double gd;
float fconst(void){return 3.5f;} void fst(float x){gf=x; gd=x*2;}
