/* A logical not of a char or long operand is an int: its value is widened
   or narrowed where an int is used. */
char flag;

int not_char_plus(char y)
{
    return !y + y;
}

int not_stored(signed char y)
{
    int r = !y;
    return r * 300;
}

int not_long(long v)
{
    int r = !v;
    return r - 1;
}

void both(const unsigned char y)
{
    flag = (!!y == y) ? !y : 2;
}
