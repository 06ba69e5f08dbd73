/* GNU attributes that change what a name stands for. */
#define CHECK(n, cond) if (!(cond)) return n

int counts[4];
extern int tallies[4] __attribute__((alias("counts")));
long total = 7;
extern long sum __attribute__((alias("total")));
/* An alias declared as a definition still has no storage of its own. */
int base, also __attribute__((alias("base")));
static int twice(int value) { return value * 2; }
int doubled(int) __attribute__((alias("twice")));
volatile int vtwo = 2;

int main(void)
{
    int i = vtwo;
    tallies[i] = 5;
    CHECK(1, counts[2] == 5);
    counts[i + 1] = 9;
    CHECK(2, tallies[3] == 9 && &tallies[i] == &counts[i]);
    sum += i;
    CHECK(3, total == 9 && sum == 9);
    CHECK(4, doubled(i) == 4 && doubled == twice);
    also = i;
    CHECK(5, base == 2 && &also == &base);
    return 0;
}
