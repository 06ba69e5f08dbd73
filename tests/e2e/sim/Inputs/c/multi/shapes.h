/* Shared by main.c, list.c and util.c. */
struct pt {
    int x, y;
};
extern int total;
int area(const struct pt *);
int list_sum(void);
int list_hits(void);
