#!/usr/bin/env bash
# Keeps the project's private Wine prefix: "start" initialises it once and
# starts a persistent wineserver, so that every program starts in tens of
# milliseconds, and a program that keeps the desktop open beside it; "stop"
# ends the wineserver and every program of the prefix. The prefix is a 64-bit
# one, which runs the programs of the 32-bit and of the 64-bit build alike.
#   usage: wine-prefix.sh start|stop PREFIX
# "start" exits with 0 when it started the server and with 3 when one ran
# already for the prefix (usable, but not the caller's to stop), and says
# which on standard output.
set -euo pipefail
action=$1
export WINEPREFIX=$2
export WINEDEBUG=-all
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY=

case "$action" in
  start)
    # A prefix of the other architecture (made before the 64-bit build
    # existed) cannot run this one's programs: it is made anew.
    if [ -f "$WINEPREFIX/system.reg" ] && ! grep -q "^#arch=$WINEARCH" "$WINEPREFIX/system.reg"; then
      WINEARCH= wineserver -k 2>/dev/null || true
      WINEARCH= wineserver -w 2>/dev/null || true
      rm -rf "$WINEPREFIX"
    fi
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      mkdir -p "$WINEPREFIX"
      wineboot -i </dev/null >/dev/null 2>&1
      wineserver -w
    fi
    # Detached from our output, or whoever reads it would wait for the server.
    # Status 2: a server already holds this prefix; it is left as it is.
    started=0
    wineserver -p </dev/null >/dev/null 2>&1 || { [ $? -eq 2 ] && started=3; }
    if [ "$started" -eq 0 ]; then
      # Wine closes the desktop one second after its last program has ended,
      # and its explorer with it; a program that starts meanwhile may have its
      # first window refused, or wait seconds for a new explorer (a test's
      # receiver then does not start). Such a second comes easily between
      # two test programs or two test runs on a small or loaded machine. This
      # holder keeps the desktop in use while the server runs: cmd.exe waits
      # for a key from a FIFO that nobody writes to (opened for reading and
      # writing, so it never ends); "stop" ends it with the server.
      holder="$WINEPREFIX/desktop-holder.fifo"
      [ -p "$holder" ] || mkfifo "$holder"
      wine cmd.exe /c pause <>"$holder" >/dev/null 2>&1 &
    fi
    # The first program of a server session starts Wine's system processes
    # (services, the desktop's explorer); the system processes live as long
    # as the server, the explorer as long as the desktop. Start them here,
    # detached, so that they do not hold a test's output pipe open.
    wine cmd.exe /c exit </dev/null >/dev/null 2>&1
    if [ "$started" -eq 0 ]; then
      echo "wineserver started for $WINEPREFIX"
    else
      echo "wineserver already runs for $WINEPREFIX; left running"
    fi
    exit "$started"
    ;;
  stop)
    # Ends every program of the prefix, the desktop holder among them.
    wineserver -k 2>/dev/null || true
    # Wait until the server has gone, so that a following start gets a new one.
    wineserver -w 2>/dev/null || true
    rm -f "$WINEPREFIX/desktop-holder.fifo"
    ;;
  *)
    echo "usage: $0 start|stop PREFIX" >&2
    exit 2
    ;;
esac
