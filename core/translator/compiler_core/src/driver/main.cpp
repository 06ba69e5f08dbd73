// Program entry; the runner lands with the console.
int main() { return 3; }
