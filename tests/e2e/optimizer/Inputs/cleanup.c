int d(int a) { int t = a * 3; return a; }
