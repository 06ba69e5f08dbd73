// Insertion sort of signed 16-bit readings, and of records by a key through
// a pointer array, as a median filter or a scheduler would sort. The
// scheduler's queue is allocated by new and freed by delete.
#define CHECK(n, cond) if (!(cond)) return n
#define COUNT 48
#define JOBS 12

class Readings {
public:
    void sort(unsigned int n);
    int operator[](unsigned int k) const { return a[k]; }
    int &operator[](unsigned int k) { return a[k]; }

private:
    int a[COUNT];
};

void Readings::sort(unsigned int n) {
    for (unsigned int i = 1; i < n; ++i) {
        int v = a[i];
        unsigned int j = i;
        while (j > 0 && a[j - 1] > v) {
            a[j] = a[j - 1];
            --j;
        }
        a[j] = v;
    }
}

struct Job {
    unsigned char id;
    long due;
};

class Scheduler {
public:
    // Due times far apart and equal, in the queue in the order of their ids.
    Scheduler() {
        for (unsigned int k = 0; k < JOBS; ++k) {
            jobs[k].id = (unsigned char)k;
            jobs[k].due = (long)((k * 5) % 12) * 100000L - (k == 11 ? 200000L : 0);
            queue[k] = &jobs[k];
        }
    }
    void sort();
    const Job &operator[](int k) const { return *queue[k]; }

private:
    Job jobs[JOBS];
    Job *queue[JOBS];
};

void Scheduler::sort() {
    for (int i = 1; i < JOBS; ++i) {
        Job *p = queue[i];
        int j;
        for (j = i - 1; j >= 0 && queue[j]->due > p->due; --j)
            queue[j + 1] = queue[j];
        queue[j + 1] = p;
    }
}

Readings readings;
volatile unsigned int seed = 7;

int main() {
    unsigned int x = seed, k, sum = 0, sorted_sum = 0;
    for (k = 0; k < COUNT; ++k) {
        x = x * 25173u + 13849u;
        readings[k] = (int)x;
        sum += x;
    }
    readings.sort(COUNT);
    for (k = 0; k < COUNT; ++k) {
        sorted_sum += (unsigned int)readings[k];
        if (k > 0 && readings[k - 1] > readings[k])
            return 1;
    }
    CHECK(2, sorted_sum == sum);
    CHECK(3, readings[0] == -32719 && readings[COUNT - 1] == 32589 && readings[24] == 9128);

    // Equal keys keep their order.
    Scheduler *s = new Scheduler;
    CHECK(8, s != 0);
    s->sort();
    const Scheduler &q = *s;
    for (k = 1; k < JOBS; ++k)
        if (q[k - 1].due > q[k].due)
            return 4;
    CHECK(5, q[0].id == 0 && q[11].id == 7 && q[1].id == 5 && q[2].id == 10);
    CHECK(6, q[5].id == 1 && q[6].id == 11);
    delete s;
    readings.sort(1);
    readings.sort(0);
    CHECK(7, readings[0] == -32719);
    return 0;
}
