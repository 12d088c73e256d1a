/* Another local user of a shared folder, as the replacing-write tests need
 * one: a native Linux program (Wine shows a Unix link to a file as the
 * plain file it leads to, so links are made and looked at from here).
 *
 *   link_planter DONE symlink TARGET LINK        a link LINK leading to TARGET
 *   link_planter DONE swap PATH FOREIGN          PATH unlinked, a link to FOREIGN in its place
 *   link_planter DONE move-and-link PATH AWAY    PATH moved to AWAY, a link to AWAY in its place
 *   link_planter DONE watch FOLDER FOREIGN STOP LOG
 *                                                every new "~vsk-" name in FOLDER swapped for a
 *                                                link to FOREIGN the moment it appears (one line
 *                                                a swap in LOG), until the file STOP exists
 *   link_planter DONE freeze FOLDER MARKER       at the first write into a "~vsk-" file in FOLDER,
 *                                                stops (SIGSTOP) every process whose command
 *                                                line holds MARKER; DONE lists their ids
 *   link_planter DONE kill PID...                SIGKILL
 *   link_planter DONE describe PATH...           one line a path: "link TARGET", "file SIZE",
 *                                                "folder" or "missing"
 *   link_planter DONE remove PATH                the tree at PATH removed, links as links
 *
 * Paths are Unix paths. Wine starts a Unix program without a process
 * handle to wait on, so the result goes to DONE (a file that appears whole,
 * by a rename): "ok" and what the command answers, or "failed: REASON".
 * Run as root, the link-making commands run as the user nobody, so that
 * the links and swaps are another user's doing. */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static const char* done_path;
static char answer[65536];
static size_t answer_length;

static void add(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vsnprintf(answer + answer_length, sizeof answer - answer_length, format, args);
    va_end(args);
    if (n > 0) answer_length += (size_t)n < sizeof answer - answer_length ? (size_t)n : sizeof answer - answer_length - 1;
}

/* DONE appears whole, so that a reader never sees half an answer. */
static int finish(int ok)
{
    char part[4096];
    snprintf(part, sizeof part, "%s.part", done_path);
    FILE* file = fopen(part, "w");
    if (!file) return 2;
    fprintf(file, "%s\n%s", ok ? "ok" : "failed", answer);
    fclose(file);
    rename(part, done_path);
    return ok ? 0 : 1;
}

static int fail(const char* what, const char* path)
{
    add("%s %s: %s\n", what, path, strerror(errno));
    return 0;
}

static void become_other_user(void)
{
    if (geteuid() != 0) return;
    if (setgid(65534) != 0 || setuid(65534) != 0) {
        perror("link_planter: cannot become the user nobody");
        _exit(3);
    }
}

static int plant(const char* target, const char* link) { return symlink(target, link) == 0 ? 1 : fail("symlink", link); }

static int swap(const char* path, const char* foreign)
{
    if (unlink(path) != 0) return fail("unlink", path);
    return plant(foreign, path);
}

static int move_and_link(const char* path, const char* away)
{
    if (rename(path, away) != 0) return fail("rename", path);
    return plant(away, path);
}

/* The command as another user, in a child; its answer comes back through a
 * pipe. With ready_early the child says it is ready and goes on alone. */
static int as_other_user(int (*work)(char** args, int ready), char** args, int ready_early)
{
    int channel[2];
    if (pipe(channel) != 0) return fail("pipe", "");
    pid_t child = fork();
    if (child < 0) return fail("fork", "");
    if (child == 0) {
        close(channel[0]);
        become_other_user();
        answer_length = 0;
        int ok = work(args, channel[1]);
        if (!ready_early) {
            char status = ok ? 'y' : 'n';
            if (write(channel[1], &status, 1) != 1) _exit(4);
            if (answer_length && write(channel[1], answer, answer_length) < 0) _exit(4);
        }
        _exit(ok ? 0 : 1);
    }
    close(channel[1]);
    char status = 'n';
    if (read(channel[0], &status, 1) != 1) status = 'n';
    ssize_t got;
    while ((got = read(channel[0], answer + answer_length, sizeof answer - 1 - answer_length)) > 0) answer_length += (size_t)got;
    answer[answer_length] = '\0';
    if (!ready_early) waitpid(child, NULL, 0);
    return status == 'y';
}

static int work_symlink(char** args, int ready) { (void)ready; return plant(args[0], args[1]); }
static int work_swap(char** args, int ready) { (void)ready; return swap(args[0], args[1]); }
static int work_move_and_link(char** args, int ready) { (void)ready; return move_and_link(args[0], args[1]); }

static int file_exists(const char* path)
{
    struct stat facts;
    return lstat(path, &facts) == 0;
}

/* Watches until STOP exists, or two minutes pass. Each name is swapped
 * once: the link made in its place is a new name event too. */
static int work_watch(char** args, int ready)
{
    const char *folder = args[0], *foreign = args[1], *stop = args[2];
    FILE* log = fdopen(dup(atoi(args[3])), "a");
    int watch = inotify_init1(IN_NONBLOCK);
    if (watch < 0 || inotify_add_watch(watch, folder, IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        char status = 'n';
        if (write(ready, &status, 1) != 1) _exit(4);
        return fail("inotify", folder);
    }
    char status = 'y';
    if (write(ready, &status, 1) != 1) _exit(4);
    close(ready);
    static char swapped[4096][64];
    int swaps = 0;
    const time_t end = time(NULL) + 120;
    while (!file_exists(stop) && time(NULL) < end) {
        struct pollfd wait_for = {watch, POLLIN, 0};
        if (poll(&wait_for, 1, 50) <= 0) continue;
        char events[8192] __attribute__((aligned(__alignof__(struct inotify_event))));
        ssize_t length = read(watch, events, sizeof events);
        for (char* p = events; length > 0 && p < events + length;) {
            const struct inotify_event* event = (const struct inotify_event*)p;
            p += sizeof *event + event->len;
            if (!event->len || strncmp(event->name, "~vsk-", 5) != 0 || strlen(event->name) >= 64) continue;
            int seen = 0;
            for (int i = 0; i < swaps && !seen; ++i) seen = strcmp(swapped[i], event->name) == 0;
            if (seen || swaps == 4096) continue;
            strcpy(swapped[swaps++], event->name);
            char path[4096];
            snprintf(path, sizeof path, "%s/%s", folder, event->name);
            const int ok = swap(path, foreign);
            if (log) {
                fprintf(log, "%s %s\n", ok ? "swapped" : "missed", event->name);
                fflush(log);
            }
        }
    }
    return 1;
}

/* The processes whose command line holds marker, this one aside. */
static int find_marked(const char* marker, pid_t* found, int room)
{
    int count = 0;
    DIR* processes = opendir("/proc");
    if (!processes) return 0;
    for (struct dirent* entry; (entry = readdir(processes)) && count < room;) {
        const pid_t pid = (pid_t)atoi(entry->d_name);
        if (pid <= 0 || pid == getpid()) continue;
        char path[64], line[8192];
        snprintf(path, sizeof path, "/proc/%d/cmdline", (int)pid);
        const int file = open(path, O_RDONLY);
        if (file < 0) continue;
        const ssize_t length = read(file, line, sizeof line - 1);
        close(file);
        if (length <= 0) continue;
        for (ssize_t i = 0; i < length; ++i)
            if (!line[i]) line[i] = ' ';
        line[length] = '\0';
        if (strstr(line, marker) && !strstr(line, "link_planter")) found[count++] = pid;
    }
    closedir(processes);
    return count;
}

static int freeze(const char* folder, const char* marker)
{
    int watch = inotify_init1(0);
    if (watch < 0 || inotify_add_watch(watch, folder, IN_MODIFY) < 0) return fail("inotify", folder);
    /* Ready: the caller starts the writer once DONE.ready is there. */
    char ready[4096];
    snprintf(ready, sizeof ready, "%s.ready", done_path);
    close(open(ready, O_CREAT | O_WRONLY, 0644));
    const time_t end = time(NULL) + 120;
    while (time(NULL) < end) {
        struct pollfd wait_for = {watch, POLLIN, 0};
        if (poll(&wait_for, 1, 200) <= 0) continue;
        char events[8192] __attribute__((aligned(__alignof__(struct inotify_event))));
        ssize_t length = read(watch, events, sizeof events);
        for (char* p = events; length > 0 && p < events + length;) {
            const struct inotify_event* event = (const struct inotify_event*)p;
            p += sizeof *event + event->len;
            if (!event->len || strncmp(event->name, "~vsk-", 5) != 0) continue;
            pid_t found[16];
            const int count = find_marked(marker, found, 16);
            for (int i = 0; i < count; ++i) {
                kill(found[i], SIGSTOP);
                add("%d\n", (int)found[i]);
            }
            if (count == 0) {
                add("no process holds %s\n", marker);
                return 0;
            }
            add("while writing %s\n", event->name);
            return 1;
        }
    }
    add("no write in %s\n", folder);
    return 0;
}

static int describe(const char* path)
{
    struct stat facts;
    if (lstat(path, &facts) != 0) {
        add("missing\n");
    } else if (S_ISLNK(facts.st_mode)) {
        char target[4096];
        const ssize_t length = readlink(path, target, sizeof target - 1);
        target[length > 0 ? length : 0] = '\0';
        add("link %s\n", target);
    } else if (S_ISDIR(facts.st_mode)) {
        add("folder\n");
    } else {
        add("file %lld\n", (long long)facts.st_size);
    }
    return 1;
}

static int remove_one(const char* path, const struct stat* facts, int kind, struct FTW* walk)
{
    (void)facts;
    (void)walk;
    return (kind == FTW_DP ? rmdir(path) : unlink(path)) == 0 ? 0 : -1;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: link_planter DONE COMMAND ARGUMENTS...\n");
        return 2;
    }
    done_path = argv[1];
    const char* command = argv[2];
    char** args = argv + 3;
    const int count = argc - 3;
    int ok = 0;
    if (!strcmp(command, "symlink") && count == 2) {
        ok = as_other_user(work_symlink, args, 0);
    } else if (!strcmp(command, "swap") && count == 2) {
        ok = as_other_user(work_swap, args, 0);
    } else if (!strcmp(command, "move-and-link") && count == 2) {
        ok = as_other_user(work_move_and_link, args, 0);
    } else if (!strcmp(command, "watch") && count == 4) {
        /* The log is opened here, where it can be made; the watcher writes
         * to it as the other user. */
        const int log = open(args[3], O_CREAT | O_WRONLY | O_APPEND, 0644);
        if (log < 0) {
            ok = fail("open", args[3]);
        } else {
            char number[16];
            snprintf(number, sizeof number, "%d", log);
            char* watch_args[] = {args[0], args[1], args[2], number};
            ok = as_other_user(work_watch, watch_args, 1);
        }
    } else if (!strcmp(command, "freeze") && count == 2) {
        ok = freeze(args[0], args[1]);
    } else if (!strcmp(command, "kill") && count >= 1) {
        ok = 1;
        for (int i = 0; i < count; ++i)
            if (kill((pid_t)atoi(args[i]), SIGKILL) != 0) ok = fail("kill", args[i]);
    } else if (!strcmp(command, "describe") && count >= 1) {
        ok = 1;
        for (int i = 0; i < count; ++i) describe(args[i]);
    } else if (!strcmp(command, "mkdir") && count == 2) {
        ok = mkdir(args[0], 0700) == 0 && chmod(args[0], (mode_t)strtol(args[1], NULL, 8)) == 0 ? 1 : fail("mkdir", args[0]);
    } else if (!strcmp(command, "remove") && count == 1) {
        ok = nftw(args[0], remove_one, 16, FTW_DEPTH | FTW_PHYS) == 0 || errno == ENOENT ? 1 : fail("remove", args[0]);
    } else {
        add("unknown command or arguments: %s\n", command);
    }
    return finish(ok);
}
