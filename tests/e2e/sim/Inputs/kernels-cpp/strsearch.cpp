// String search in a received text: the first match and the count of
// matches, naive and with a skip table of the last needle byte (the Horspool
// rule), as a modem or command parser scans its input.
#define CHECK(n, cond) if (!(cond)) return n

static unsigned int length(const char *s) {
    const char *p = s;
    while (*p)
        ++p;
    return (unsigned int)(p - s);
}

class Text {
public:
    // A copy in RAM, as a receive buffer holds it.
    void receive(const char *s) {
        n = length(s);
        for (unsigned int k = 0; k <= n; ++k)
            text[k] = s[k];
    }
    unsigned int size() const { return n; }
    int find(const char *needle, unsigned int from = 0) const;
    int find_skip(const char *needle);
    unsigned int count(const char *needle) const;

private:
    char text[160];
    unsigned char skip[128];
    unsigned int n;
};

// The index of the first match at or after from, or -1.
int Text::find(const char *needle, unsigned int from) const {
    unsigned int m = length(needle), i, j;
    if (m == 0)
        return (int)from;
    for (i = from; i + m <= n; ++i) {
        for (j = 0; j < m && text[i + j] == needle[j]; ++j)
            ;
        if (j == m)
            return (int)i;
    }
    return -1;
}

int Text::find_skip(const char *needle) {
    unsigned int m = length(needle), i, k;
    if (m == 0 || m > n)
        return m == 0 ? 0 : -1;
    for (k = 0; k < 128; ++k)
        skip[k] = (unsigned char)m;
    for (k = 0; k + 1 < m; ++k)
        skip[needle[k] & 127] = (unsigned char)(m - 1 - k);
    for (i = 0; i + m <= n; i += skip[text[i + m - 1] & 127]) {
        k = m;
        while (k > 0 && text[i + k - 1] == needle[k - 1])
            --k;
        if (k == 0)
            return (int)i;
    }
    return -1;
}

unsigned int Text::count(const char *needle) const {
    unsigned int c = 0;
    int at = find(needle);
    while (at >= 0) {
        ++c;
        at = find(needle, (unsigned int)at + 1);
    }
    return c;
}

static const char reply[] =
    "AT+CSQ\r\n+CSQ: 21,0\r\n\r\nOK\r\nAT+COPS?\r\n+COPS: 0,0,\"NET\"\r\n\r\nOK\r\n"
    "AT+CREG?\r\n+CREG: 0,1\r\n\r\nERROR\r\nRING\r\n\r\nRING\r\nNO CARRIER\r\nOK\r\n";
Text text;

int main() {
    text.receive(reply);
    CHECK(1, text.size() == 121);
    CHECK(2, text.find("OK\r\n") == 22 && text.find_skip("OK\r\n") == 22);
    CHECK(3, text.count("OK\r\n") == 3 && text.count("RING") == 2);
    CHECK(4, text.find("ERROR") == 84 && text.find_skip("ERROR") == 84);
    CHECK(5, text.find("NO CARRIER") == 105 && text.find_skip("NO CARRIER") == 105);
    CHECK(6, text.find("BUSY") == -1 && text.find_skip("BUSY") == -1);
    CHECK(7, text.find("", 5) == 5 && text.find_skip("") == 0);
    CHECK(8, text.find("\r\nOK\r\n", 100) == 115 && text.count("\r\n\r\n") == 4);
    return 0;
}
