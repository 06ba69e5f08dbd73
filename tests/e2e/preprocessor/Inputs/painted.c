#define f(x) x f
#define g(x) g x
#define h f(h)
#define AA BB
#define BB AA
#define id(x) x
#define ap(m, x) m(x)
#define self self + id(self)
#define two(a,b) a b
#define q(x) q(x) x
1: f(f)(1) g(g)(2) h
2: AA BB id(AA) id(id(BB)) ap(id, AA) ap(ap, id)(3)
3: self id(self) two(self, AA)
4: q(q(1)) id(q)(2) two(q, (3))
5: two(id, (f))(1) id(id)(id)(4)
#define C(x) [x]
#define D C ( D
#define E C ( F
#define F E
6: D )
7: D D ( , ) )
8: E )
