/* Firmware that uses the vendor's language extensions: memory keywords,
   placed and uninitialised objects, interrupt, monitor and task functions,
   the language pragma, line comments, designated initializers
   and compound literals. With -e the front end takes it without a
   diagnostic.
RUN: %yemmaxq -e --no_wrap_diagnostics %s > %t.out 2>&1; echo "exit=$?" >> %t.out
RUN: FileCheck --input-file=%t.out %s
CHECK-NOT: {{(Error|Warning|Remark)\[}}
CHECK-NOT: {{(Error|Warning|Remark)\[}}
CHECK: exit=0
*/
#pragma once

// Registers at fixed addresses.
__no_init volatile unsigned int timer_ctl @ 0x0110;
__no_init volatile unsigned int timer_cnt @ 0x0112;
__no_init unsigned char trace_ring[64];
__no_init int boot_reason;
__data8 unsigned char fast_flags;
__data16 unsigned int shared_word;
unsigned char __data8 *fast_ptr = &fast_flags;
__no_init int in_segment @ "CONFIG";

struct frame {
    unsigned char tag;
    unsigned int value;
    unsigned long stamp;
};

struct point { int x, y; };
struct config {
    const char *name;
    struct point origin;
    unsigned int flags[4];
};

static const struct config defaults = {
    .name = "maxq",
    .origin = { .y = 2, .x = 1 },
    .flags = { [3] = 0x8000u, [0] = 1u },
};

static const unsigned char lookup[8] = { [2] = 4, [5] = 10, 11, 12 };

static volatile unsigned int ticks;

__interrupt void timer_isr(void)
{
    ++ticks;
    timer_ctl &= ~1u;
}

__monitor int take_ticks(void)
{
    unsigned int now = ticks;   // read without interruption
    ticks = 0;
    return (int)now;
}

__task void background(void)
{
    for (;;)
        fast_flags = (unsigned char)take_ticks();
}

static int distance(const struct point *a, const struct point *b)
{
    int dx = a->x - b->x, dy = a->y - b->y;
    return (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
}

#pragma language = save
#pragma language = default
static int plain_c(int v)
{
    return v * 2;
}
#pragma language = restore
#pragma language=extended
__no_init int after_restore;

int main(void)
{
    struct frame f = { 1, 2u, 3ul };
    int d = distance(&defaults.origin, &(struct point){ 4, 6 });
    d += distance(&(const struct point){ .x = 1 }, &defaults.origin);
    trace_ring[0] = (unsigned char)(f.tag + lookup[5]);
    shared_word = defaults.flags[3] | timer_cnt;
    boot_reason = plain_c(d) + in_segment + *fast_ptr + after_restore;
    return boot_reason;
}
