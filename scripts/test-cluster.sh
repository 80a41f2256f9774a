# Sourced by the scripts that run the test suite apart from test.sh (sanitize.sh,
# coverage.sh): a work folder of the run's own and one throwaway PostgreSQL cluster on
# loopback, both gone when the script ends (the cluster also when the script is killed
# and its trap never runs: the script's process owns it).
#   start_test_cluster BUILD NAME   sets work, VENDREL_TEST_TEMPLATES and VENDREL_TEST_PG

start_test_cluster() {
  test_cluster_build="$1"
  work="$(mktemp -d "/tmp/vendrel-$2.XXXXXX")"
  chmod 755 "$work"
  export VENDREL_TEST_TEMPLATES="$work/templates"
  trap stop_test_cluster EXIT
  VENDREL_TEST_PG="$("$test_cluster_build/bin/vendrel_pgcluster" start --owner $$ "$work/cluster")"
  export VENDREL_TEST_PG
}

stop_test_cluster() {
  local status=$?
  "$test_cluster_build/bin/vendrel_pgcluster" stop "$work/cluster" >/dev/null 2>&1 || true
  rm -rf "$work"
  exit $status
}
