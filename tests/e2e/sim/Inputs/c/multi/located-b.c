/* Writes the located objects by name, then checks them through a volatile read, a pointer argument
   and their addresses. */
extern int located_data, located_pair[2];
int located_sum(int *);

int main(void) {
    located_data = 5;
    located_pair[0] = 7;
    located_pair[1] = 9;
    if (*(volatile int *)&located_data != 5) return 1;
    if (located_sum(located_pair) != 16) return 2;
    if ((unsigned)&located_data != 0x6F00 || (unsigned)&located_pair[1] != 0x6F04) return 3;
    return 0;
}
