/* A name server that hangs, for tests: preloaded (LD_PRELOAD) into a test
 * program, this getaddrinfo holds every lookup of a name that ends in
 * ".hung.test" until the test lets that name go (then it answers 127.0.0.1),
 * or for two minutes at most, so that a broken test ends rather than hangs.
 * A name "A.B.C.D.good.test" answers the IPv4 address A.B.C.D at once; every
 * other name, and every numeric-only question, goes to the C library.
 * The control functions are found with dlsym(RTLD_DEFAULT, ...). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <netdb.h>
#include <pthread.h>
#include <string.h>
#include <time.h>

#define HUNG_SUFFIX ".hung.test"
#define GOOD_SUFFIX ".good.test"
#define MAX_NAMES 256
#define MAX_NAME 256
#define LONGEST_HANG_SECONDS 120

struct held_name {
  char name[MAX_NAME];
  int held;     /* lookups now held */
  int ended;    /* lookups that have returned */
  int released; /* the test let the name go */
};

static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
static struct held_name names[MAX_NAMES];
static int name_count;

/* A child made by fork has none of its parent's threads: the lookups they
 * held are not held there, and the condition forgets its parent's waiters
 * (a broadcast would wait for them). */
static void lock_table(void) { pthread_mutex_lock(&mutex); }
static void unlock_table(void) { pthread_mutex_unlock(&mutex); }
static void forget_parents_lookups(void) {
  int i;
  for (i = 0; i < name_count; ++i) names[i].held = 0;
  pthread_cond_init(&changed, NULL);
  pthread_mutex_init(&mutex, NULL);
}
__attribute__((constructor)) static void on_load(void) {
  pthread_atfork(lock_table, unlock_table, forget_parents_lookups);
}

typedef int (*getaddrinfo_function)(const char *, const char *, const struct addrinfo *, struct addrinfo **);

static int real_getaddrinfo(const char *node, const char *service, const struct addrinfo *hints,
                            struct addrinfo **res) {
  static getaddrinfo_function real;
  if (real == NULL) real = (getaddrinfo_function)dlsym(RTLD_NEXT, "getaddrinfo");
  return real(node, service, hints, res);
}

static int ends_with(const char *text, const char *suffix) {
  const size_t length = strlen(text), suffix_length = strlen(suffix);
  return length > suffix_length && strcmp(text + length - suffix_length, suffix) == 0;
}

/* The entry of `name`, made when `make` is set; NULL when the table is full
 * or the name too long. With the mutex held. */
static struct held_name *entry(const char *name, int make) {
  int i;
  for (i = 0; i < name_count; ++i)
    if (strcmp(names[i].name, name) == 0) return &names[i];
  if (!make || name_count == MAX_NAMES || strlen(name) >= MAX_NAME) return NULL;
  strcpy(names[name_count].name, name);
  return &names[name_count++];
}

static int hold(const char *node, const char *service, const struct addrinfo *hints, struct addrinfo **res) {
  struct timespec until;
  struct held_name *held;
  int released;
  clock_gettime(CLOCK_REALTIME, &until);
  until.tv_sec += LONGEST_HANG_SECONDS;
  pthread_mutex_lock(&mutex);
  held = entry(node, 1);
  if (held != NULL) ++held->held;
  pthread_cond_broadcast(&changed);
  while (held != NULL && !held->released)
    if (pthread_cond_timedwait(&changed, &mutex, &until) != 0) break;
  released = held != NULL && held->released;
  if (held != NULL) {
    --held->held;
    ++held->ended;
  }
  pthread_cond_broadcast(&changed);
  pthread_mutex_unlock(&mutex);
  if (!released) return EAI_AGAIN;
  {
    struct addrinfo numeric = hints != NULL ? *hints : (struct addrinfo){0};
    numeric.ai_family = AF_INET;
    numeric.ai_flags |= AI_NUMERICHOST;
    return real_getaddrinfo("127.0.0.1", service, &numeric, res);
  }
}

__attribute__((visibility("default"))) int getaddrinfo(const char *node, const char *service,
                                                       const struct addrinfo *hints, struct addrinfo **res) {
  const int numeric_only = hints != NULL && (hints->ai_flags & AI_NUMERICHOST) != 0;
  if (node != NULL && !numeric_only && ends_with(node, HUNG_SUFFIX)) return hold(node, service, hints, res);
  if (node != NULL && !numeric_only && ends_with(node, GOOD_SUFFIX)) {
    char address[MAX_NAME];
    struct addrinfo numeric = hints != NULL ? *hints : (struct addrinfo){0};
    const size_t length = strlen(node) - strlen(GOOD_SUFFIX);
    if (length >= sizeof address) return EAI_NONAME;
    memcpy(address, node, length);
    address[length] = '\0';
    numeric.ai_flags |= AI_NUMERICHOST;
    return real_getaddrinfo(address, service, &numeric, res);
  }
  return real_getaddrinfo(node, service, hints, res);
}

/* Lets every lookup of `name` go, those held now and those to come. */
__attribute__((visibility("default"))) void vemra_release_hung_name(const char *name) {
  struct held_name *held;
  pthread_mutex_lock(&mutex);
  held = entry(name, 1);
  if (held != NULL) held->released = 1;
  pthread_cond_broadcast(&changed);
  pthread_mutex_unlock(&mutex);
}

/* Waits at most `seconds` until `held` lookups of `name` are held and `ended`
 * have returned: 1 when they are, else 0. */
__attribute__((visibility("default"))) int vemra_await_hung_name(const char *name, int held, int ended,
                                                                 int seconds) {
  struct timespec until;
  struct held_name *found;
  int reached = 0;
  clock_gettime(CLOCK_REALTIME, &until);
  until.tv_sec += seconds;
  pthread_mutex_lock(&mutex);
  for (;;) {
    found = entry(name, 0);
    reached = found != NULL ? found->held == held && found->ended == ended : held == 0 && ended == 0;
    if (reached || pthread_cond_timedwait(&changed, &mutex, &until) != 0) break;
  }
  pthread_mutex_unlock(&mutex);
  return reached;
}
