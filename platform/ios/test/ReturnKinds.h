/* What the test classes of ReturnKinds.m let a C or C++ test read back. */
#ifndef PLAYDOCK_TEST_RETURN_KINDS_H
#define PLAYDOCK_TEST_RETURN_KINDS_H

#ifdef __cplusplus
extern "C" {
#endif

/* How often +[PlaydockReturnKinds silent:], a method that returns nothing, has run. */
int playdockReturnKindsSilentCalls(void);

#ifdef __cplusplus
}
#endif

#endif /* PLAYDOCK_TEST_RETURN_KINDS_H */
