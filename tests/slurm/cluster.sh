# A one-node Slurm cluster on localhost for the tests, all of its state in
# one folder: munged with its own key and socket, slurmctld and slurmd on
# free ports, SLURM_CONF pointing the client commands at it. Source it,
# then `cluster_start DIR`; `cluster_stop` ends the daemons it started.
# Needs root (slurmd runs the jobs' processes under their users).

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

cluster_log() {
  local name
  for name in munged.log slurmctld.log slurmd.log; do
    if [ -f "$CLUSTER_DIR/$name" ]; then
      echo "---- $name" >&2
      tail -n 20 "$CLUSTER_DIR/$name" >&2
    fi
  done
}

# cluster_wait SECONDS COMMAND...: runs COMMAND every half second until it
# succeeds; fails after SECONDS.
cluster_wait() {
  local tries=$(($1 * 2))
  shift
  while ! "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    if [ "$tries" -le 0 ]; then
      echo "cluster: gave up waiting for: $*" >&2
      return 1
    fi
    sleep 0.5
  done
}

cluster_start() {
  CLUSTER_DIR=$1
  mkdir -p "$CLUSTER_DIR/state" "$CLUSTER_DIR/spool"
  chmod 0700 "$CLUSTER_DIR"
  local socket=$CLUSTER_DIR/munge.socket
  mungekey --create --keyfile="$CLUSTER_DIR/munge.key" --force
  munged --force --key-file="$CLUSTER_DIR/munge.key" --socket="$socket" \
    --pid-file="$CLUSTER_DIR/munged.pid" --log-file="$CLUSTER_DIR/munged.log" \
    --seed-file="$CLUSTER_DIR/munged.seed"
  cluster_wait 10 munge --socket="$socket" -n || return 1

  local cpus=$(($(nproc) < 8 ? $(nproc) : 8))
  cat > "$CLUSTER_DIR/slurm.conf" <<CONF
ClusterName=subburn-test
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$CLUSTER_DIR/state
SlurmdSpoolDir=$CLUSTER_DIR/spool
SlurmctldPidFile=$CLUSTER_DIR/slurmctld.pid
SlurmdPidFile=$CLUSTER_DIR/slurmd.pid
SlurmctldLogFile=$CLUSTER_DIR/slurmctld.log
SlurmdLogFile=$CLUSTER_DIR/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SwitchType=switch/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
SchedulerType=sched/backfill
ReturnToService=2
SlurmdParameters=config_overrides
KillWait=5
NodeName=node1 NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=8192 State=UNKNOWN
PartitionName=batch Nodes=node1 Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF=$CLUSTER_DIR/slurm.conf
  slurmctld -i -f "$SLURM_CONF"
  slurmd -N node1 -f "$SLURM_CONF"
  if ! cluster_wait 60 cluster_node_idle; then
    cluster_log
    return 1
  fi
}

cluster_node_idle() {
  sinfo -h -N -o '%T' | grep -qx idle
}

cluster_stop() {
  local name pid
  [ -n "${CLUSTER_DIR:-}" ] || return 0
  for name in slurmd slurmctld munged; do
    pid=$(cat "$CLUSTER_DIR/$name.pid" 2>/dev/null || true)
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  done
  for name in slurmd slurmctld munged; do
    pid=$(cat "$CLUSTER_DIR/$name.pid" 2>/dev/null || true)
    if [ -n "$pid" ]; then
      for _ in $(seq 20); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.25
      done
    fi
  done
}
