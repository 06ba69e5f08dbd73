/* String search in a received text: the first match and the count of
   matches, naive and with a skip table of the last needle byte (the
   Horspool rule), as a modem or command parser scans its input. */
#define CHECK(n, cond) if (!(cond)) return n

static const char reply[] =
    "AT+CSQ\r\n+CSQ: 21,0\r\n\r\nOK\r\nAT+COPS?\r\n+COPS: 0,0,\"NET\"\r\n\r\nOK\r\n"
    "AT+CREG?\r\n+CREG: 0,1\r\n\r\nERROR\r\nRING\r\n\r\nRING\r\nNO CARRIER\r\nOK\r\n";
char text[160];
unsigned char skip[128];

static unsigned int length(const char *s)
{
    const char *p = s;
    while (*p)
        ++p;
    return (unsigned int)(p - s);
}

/* The index of the first match at or after from, or -1. */
static int find(const char *hay, unsigned int n, const char *needle, unsigned int from)
{
    unsigned int m = length(needle), i, j;
    if (m == 0)
        return (int)from;
    for (i = from; i + m <= n; ++i) {
        for (j = 0; j < m && hay[i + j] == needle[j]; ++j)
            ;
        if (j == m)
            return (int)i;
    }
    return -1;
}

static int find_skip(const char *hay, unsigned int n, const char *needle)
{
    unsigned int m = length(needle), i, k;
    if (m == 0 || m > n)
        return m == 0 ? 0 : -1;
    for (k = 0; k < 128; ++k)
        skip[k] = (unsigned char)m;
    for (k = 0; k + 1 < m; ++k)
        skip[needle[k] & 127] = (unsigned char)(m - 1 - k);
    for (i = 0; i + m <= n; i += skip[hay[i + m - 1] & 127]) {
        k = m;
        while (k > 0 && hay[i + k - 1] == needle[k - 1])
            --k;
        if (k == 0)
            return (int)i;
    }
    return -1;
}

static unsigned int count(const char *hay, unsigned int n, const char *needle)
{
    unsigned int c = 0;
    int at = find(hay, n, needle, 0);
    while (at >= 0) {
        ++c;
        at = find(hay, n, needle, (unsigned int)at + 1);
    }
    return c;
}

int main(void)
{
    unsigned int n = length(reply), k;
    for (k = 0; k <= n; ++k) /* a copy in RAM, as a receive buffer holds it */
        text[k] = reply[k];
    CHECK(1, n == 121);
    CHECK(2, find(text, n, "OK\r\n", 0) == 22 && find_skip(text, n, "OK\r\n") == 22);
    CHECK(3, count(text, n, "OK\r\n") == 3 && count(text, n, "RING") == 2);
    CHECK(4, find(text, n, "ERROR", 0) == 84 && find_skip(text, n, "ERROR") == 84);
    CHECK(5, find(text, n, "NO CARRIER", 0) == 105 && find_skip(text, n, "NO CARRIER") == 105);
    CHECK(6, find(text, n, "BUSY", 0) == -1 && find_skip(text, n, "BUSY") == -1);
    CHECK(7, find(text, n, "", 5) == 5 && find_skip(text, n, "") == 0);
    CHECK(8, find(text, n, "\r\nOK\r\n", 100) == 115 && count(text, n, "\r\n\r\n") == 4);
    return 0;
}
