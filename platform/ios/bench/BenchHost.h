/* The host side of the class-call benchmark: a CocosView-like class and the floors. */
#ifndef PLAYDOCK_BENCH_HOST_H
#define PLAYDOCK_BENCH_HOST_H

#ifdef __cplusplus
extern "C" {
#endif

/* The least any route pays: the class method sent directly with a ready dictionary. */
void playdockBenchDirectCall(void);
/* The dictionary decoded from its JSON text with Foundation, then sent directly. */
void playdockBenchDecodeAndCall(const char* json);

#ifdef __cplusplus
}
#endif

#endif /* PLAYDOCK_BENCH_HOST_H */
