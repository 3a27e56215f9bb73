/* Symbol versions, aliases and rounding-mode guards: defined empty in prelude.h */
