# Sourced by the end-to-end checks of the program's own start-up and shutdown: what
# app_probe says once its window is up, when the run has ended in order.
# expect_probe_teardown STEPS APP_LOG checks, with the caller's `fail`, that the steps
# after the window's line are the whole teardown, last created first, and that no failure
# was reported on standard error (as "Vorn2002: ...") while the run ended.
expect_probe_teardown() {
    local expected teardown
    expected="close TakipData4.DB timer alive labels gone
close TakipData2.DB timer alive labels gone
close TakipData.DB timer alive labels gone
close database
exit engine
exit proc"
    teardown=$(sed '1,/^window /d' "$1")
    [ "$teardown" = "$expected" ] || fail "the teardown was:
$teardown"
    if grep -q '^Vorn2002: ' "$2"; then
        fail "a failure was reported while the run ended"
    fi
    return 0
}
