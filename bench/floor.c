/* The floor of a build: replays a build's own sequence of whole-master reads and rewrites with no
   work per byte, so that a build can be set beside the least its design must move.

       floor SEQUENCE FOLDER sync|nosync

   SEQUENCE has one step a line, as bench/bench_zdbuild.sh records it from the build:
       R n   read the master (FOLDER/master) whole, n bytes, as a merge or a verification does
       W n   write a new master of n bytes beside it (FOLDER/master.new) and rename it over the
             master; with "sync" the new file is fsynced before the rename and the folder after
             it, as the build does for every merge
   Blocks of 64 KiB. Exit 0, or 1 with a message when a step fails. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char block[65536];

static void fail(const char *what, const char *path) {
    fprintf(stderr, "floor: %s %s: %s\n", what, path, strerror(errno));
    exit(1);
}

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: floor SEQUENCE FOLDER sync|nosync\n");
        return 2;
    }
    int durable = strcmp(argv[3], "sync") == 0;
    char master[4096], fresh[4096];
    snprintf(master, sizeof master, "%s/master", argv[2]);
    snprintf(fresh, sizeof fresh, "%s/master.new", argv[2]);
    memset(block, 'x', sizeof block);
    FILE *steps = fopen(argv[1], "r");
    if (!steps) fail("cannot open", argv[1]);
    int folder = open(argv[2], O_RDONLY | O_DIRECTORY);
    if (folder < 0) fail("cannot open", argv[2]);
    char kind;
    long long n;
    while (fscanf(steps, " %c %lld", &kind, &n) == 2) {
        if (kind == 'R') {
            int in = open(master, O_RDONLY);
            if (in < 0) fail("cannot open", master);
            for (long long left = n; left > 0;) {
                ssize_t got = read(in, block, sizeof block);
                if (got < 0) fail("cannot read", master);
                if (got == 0) break;
                left -= got;
            }
            close(in);
        } else if (kind == 'W') {
            int out = open(fresh, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0) fail("cannot create", fresh);
            for (long long left = n; left > 0;) {
                size_t want = left < (long long)sizeof block ? (size_t)left : sizeof block;
                ssize_t put = write(out, block, want);
                if (put <= 0) fail("cannot write", fresh);
                left -= put;
            }
            if (durable && fsync(out) != 0) fail("cannot sync", fresh);
            if (close(out) != 0) fail("cannot close", fresh);
            if (rename(fresh, master) != 0) fail("cannot rename", fresh);
            if (durable && fsync(folder) != 0) fail("cannot sync", argv[2]);
        }
    }
    fclose(steps);
    return 0;
}
