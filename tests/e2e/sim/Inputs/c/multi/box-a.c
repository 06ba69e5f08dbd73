/* The struct is incomplete here and complete in box-b.c; typedefs and a
   block-scope extern name the other file's entities. */
typedef struct box Box;
struct box;
Box *make(int);
int get(const Box *);
typedef int T;
T tv = 2;
const char *msg(void);
int main(void) {
    extern int g;
    Box *b = make(7);
    if (g != 4) return 1;
    if (get(b) != 7) return 2;
    if (msg()[1] != 'i') return 3;
    if (tv + g != 6) return 4;
    return 0;
}
