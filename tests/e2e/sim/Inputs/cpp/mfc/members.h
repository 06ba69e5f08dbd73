// Shared by members-a.cpp and members-b.cpp: a class template whose member
// functions and static data member are defined outside the class, so that
// each file that uses an instance defines its members; a function template;
// static data members of an instance only one file uses; a function
// template that only one file defines; and macros, which each file also
// defines for itself.
#ifndef MEMBERS_H
#define MEMBERS_H
#define SCALE 3

template <class T> struct Cell {
    T v;
    Cell(T x);
    T get() const;
    T scaled() const;
    static int made;
};

template <class T> Cell<T>::Cell(T x) : v(x) {
    ++made;
}
template <class T> T Cell<T>::get() const {
    return v;
}
template <class T> T Cell<T>::scaled() const {
    return v * SCALE;
}
template <class T> int Cell<T>::made = 0;

template <class T> T twice(T x) {
    return x + x;
}

// A class template whose static data members only members-b.cpp uses
// (hits) or nothing uses (unused).
template <class T> struct Tally {
    static T hits;
    static int unused;
    T bump() {
        return ++hits;
    }
};
template <class T> T Tally<T>::hits = 10;
template <class T> int Tally<T>::unused = 7;

// Defined in members-b.cpp only: both files call the one instance.
template <class T> T thrice(T x);

int cells_b();
long longs_b();
int chars_b();
int tally_b();
#endif
