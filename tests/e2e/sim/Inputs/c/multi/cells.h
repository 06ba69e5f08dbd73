/* Typedefs of unnamed types, read by both files. */
typedef struct {
    int v;
    char tag[3];
} Cell;
typedef enum { RED, GREEN = 5, BLUE } Colour;
typedef union {
    long whole;
    short half[2];
} Split;

Cell *cell_at(int i);
int sum_cells(const Cell *c, int n);
Colour next_colour(Colour c);
long join(Split s);
