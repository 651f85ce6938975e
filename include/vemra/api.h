/* Common definitions of the public C interface of libVemraApi. */
#ifndef VEMRA_API_H
#define VEMRA_API_H

/* Marks a function that libVemraApi exports. */
#if defined(__GNUC__)
#define VEMRA_API __attribute__((visibility("default")))
#else
#define VEMRA_API
#endif

#ifdef __cplusplus
#define VEMRA_EXTERN_C_BEGIN extern "C" {
#define VEMRA_EXTERN_C_END }
#else
#define VEMRA_EXTERN_C_BEGIN
#define VEMRA_EXTERN_C_END
#endif

#endif /* VEMRA_API_H */
