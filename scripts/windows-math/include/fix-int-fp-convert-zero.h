/* converting integer zero gives +0.0 in every rounding mode on x86 */
#define FIX_INT_FP_CONVERT_ZERO 0
