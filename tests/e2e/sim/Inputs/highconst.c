/* Constants placed in code memory beyond code byte address 8000h, read by a
   run-time index. The address of the element, a code byte address, is halved
   into the word address the code pointer takes; from 8000h up that word
   address is 4000h or above, not a negative one. The big table pushes the
   tables after it past the line. */
#define CHECK(n, cond) if (!(cond)) return n
#define N 0x4100

struct rec {
    int w;
    int tag;
};

const int big[N] = {[0x10] = 0x1234, [N - 0x20] = 0x5678, [N - 1] = 0x2A};
const long longs[3] = {0x12345678L, -3L, 0x7FFF0001L};
const struct rec recs[2] = {{-5, 1}, {9, 2}};

volatile int vlow = 0x10, vhigh = N - 0x20, vlast = N - 1, vone = 1, vtwo = 2;

int main(void)
{
    CHECK(1, big[vlow] == 0x1234);
    CHECK(2, big[vhigh] == 0x5678);
    CHECK(3, big[vlast] == 0x2A);
    CHECK(4, longs[vone] == -3L);
    CHECK(5, longs[vtwo] == 0x7FFF0001L);
    CHECK(6, recs[vone].w == 9);
    return 0;
}
