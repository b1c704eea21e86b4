#!/bin/sh
# A scripted stand-in for the engine program. Each action (StartSearch, StartDownload) is answered
# with the next line of $FAKE_SYNAPSE_ANSWERS, a protocol line, after a "progress 50"; every
# command received is appended to $FAKE_SYNAPSE_LOG. Special answers:
#   EXIT           end without answering
#   SILENT         answer nothing until Abort, then "finished -2 Aborted"
#   SLOW <line>    wait 0.3 s, then answer <line>
n=0
waiting=
while IFS= read -r line; do
    echo "$line" >> "$FAKE_SYNAPSE_LOG"
    set -- $line
    case "$1" in
    MakeQuery)
        echo "query package-type=$2" ;;
    StartSearch|StartDownload)
        n=$((n + 1))
        answer=$(sed -n "${n}p" "$FAKE_SYNAPSE_ANSWERS")
        case "$answer" in
        EXIT) exit 0 ;;
        SILENT) waiting=1 ;;
        SLOW*) sleep 0.3; echo "progress 50"; echo "${answer#SLOW }" ;;
        *) echo "progress 50"; echo "$answer" ;;
        esac ;;
    Abort)
        if [ -n "$waiting" ]; then waiting=; echo "finished -2 Aborted"; fi ;;
    esac
done
