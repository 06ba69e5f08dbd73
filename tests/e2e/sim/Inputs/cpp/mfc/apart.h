// Shared by apart-a.cpp and apart-b.cpp, which link whether compiled
// together or one by one: a class whose members and static member
// apart-b.cpp defines, overloads of one name defined in both files, a
// namespace member and a function of C linkage.
struct Account {
    int balance;
    static int opened;
    virtual int fee() const;
    void deposit(int amount);
};

struct Saver : Account {
    int fee() const;
};

int add(int a, int b);
long add(long a, long b);
namespace bank {
int rate();
}
extern "C" int audit(const Account* account);
int helper_b();
Account* make_saver();
