#!/usr/bin/env bash
# subburn runs the plug-in through dlopen only: it holds no function or
# data of the layers that only the plug-in links. Fails naming every symbol
# of those archives that the executable defines. Weak symbols (inline
# functions and templates, which any layer may instantiate) are left out.
# Usage: host_symbols_test.sh SUBBURN ARCHIVE...
set -euo pipefail
host=${1:?subburn}
shift
strong() { nm --defined-only "$@" 2>/dev/null | awk 'NF == 3 && $2 ~ /^[TDBR]$/ { print $3 }'; }
layer_symbols=$(strong -g "$@" | sort -u)
host_symbols=$(strong "$host" | sort -u)
[ -n "$layer_symbols" ] || { echo "no symbols read from $*" >&2; exit 1; }
[ -n "$host_symbols" ] || { echo "no symbols read from $host" >&2; exit 1; }
shared=$(comm -12 <(echo "$layer_symbols") <(echo "$host_symbols"))
if [ -n "$shared" ]; then
  echo "$host holds symbols of $*:" >&2
  c++filt <<<"$shared" >&2
  exit 1
fi
