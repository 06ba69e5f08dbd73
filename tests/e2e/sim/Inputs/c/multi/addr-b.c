/* Takes the address of weigh, which addr-a.c calls once. */
int weigh(const int *, int);
int total(const int *);
int (*twice_ptr(void))(const int *, int);

static const int data[3] = {1, 2, 3};

int main(void) {
    int (*w)(const int *, int) = weigh;
    if (total(data) != 18 + 12)
        return 1;
    if (w(data, 2) != 9)
        return 2;
    if (twice_ptr()(data, 3) != 12)
        return 3;
    return 0;
}
