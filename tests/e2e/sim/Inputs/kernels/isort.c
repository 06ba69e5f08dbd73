/* Insertion sort of signed 16-bit readings, and of records by a key
   through a pointer array, as a median filter or a scheduler would sort. */
#define CHECK(n, cond) if (!(cond)) return n
#define COUNT 48

struct job {
    unsigned char id;
    long due;
};

int readings[COUNT];
struct job jobs[12];
struct job *queue[12];
volatile unsigned int seed = 7;

static void sort_ints(int *a, unsigned int n)
{
    unsigned int i;
    for (i = 1; i < n; ++i) {
        int v = a[i];
        unsigned int j = i;
        while (j > 0 && a[j - 1] > v) {
            a[j] = a[j - 1];
            --j;
        }
        a[j] = v;
    }
}

static void sort_jobs(struct job **q, int n)
{
    int i, j;
    for (i = 1; i < n; ++i) {
        struct job *p = q[i];
        for (j = i - 1; j >= 0 && q[j]->due > p->due; --j)
            q[j + 1] = q[j];
        q[j + 1] = p;
    }
}

int main(void)
{
    unsigned int x = seed, k, sum = 0, sorted_sum = 0;
    for (k = 0; k < COUNT; ++k) {
        x = x * 25173u + 13849u;
        readings[k] = (int)x;
        sum += x;
    }
    sort_ints(readings, COUNT);
    for (k = 0; k < COUNT; ++k) {
        sorted_sum += (unsigned int)readings[k];
        if (k > 0 && readings[k - 1] > readings[k])
            return 1;
    }
    CHECK(2, sorted_sum == sum);
    CHECK(3, readings[0] == -32719 && readings[COUNT - 1] == 32589 && readings[24] == 9128);

    /* Due times far apart and equal: equal keys keep their order. */
    for (k = 0; k < 12; ++k) {
        jobs[k].id = (unsigned char)k;
        jobs[k].due = (long)((k * 5) % 12) * 100000L - (k == 11 ? 200000L : 0);
        queue[k] = &jobs[k];
    }
    sort_jobs(queue, 12);
    for (k = 1; k < 12; ++k)
        if (queue[k - 1]->due > queue[k]->due)
            return 4;
    CHECK(5, queue[0]->id == 0 && queue[11]->id == 7 && queue[1]->id == 5 && queue[2]->id == 10);
    CHECK(6, queue[5]->id == 1 && queue[6]->id == 11);
    sort_ints(readings, 1);
    sort_ints(readings, 0);
    CHECK(7, readings[0] == -32719);
    return 0;
}
