/* Initialized data larger than half of RAM: its initial values live in
   code memory, not beside the data. Returns 0 when every check holds. */
int table[8000] = {1, 2, 3};
int after[2] = {-5, 7};
const long limits[2] = {100000L, -1L};
char text[] = "initialized";
int zeroed[500];

int main(void) {
    if (table[0] != 1 || table[2] != 3 || table[3] != 0)
        return 1;
    if (after[0] != -5 || after[1] != 7 || table[7999] != 0)
        return 2;
    if (limits[0] != 100000L || limits[1] != -1L)
        return 3;
    if (text[0] != 'i' || text[10] != 'd' || text[11] != 0)
        return 4;
    if (zeroed[0] != 0 || zeroed[499] != 0)
        return 5;
    table[7999] = zeroed[1] + 8;
    return table[7999] == 8 ? 0 : 6;
}
