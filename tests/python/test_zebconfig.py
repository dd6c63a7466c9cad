"""The Python module against the C++ results: zebcfg's own output for the
same inputs, a real store file and a real zebd on loopback."""

import json
import os
import signal
import subprocess
import tempfile
import threading
import time

import pytest

import zebconfig

ZEBCFG = os.environ["ZEBCFG_PROGRAM"]
ZEBD = os.environ["ZEBD_PROGRAM"]
EXAMPLES = os.environ["ZEB_EXAMPLES"]


def zebcfg(*args, stdin=None):
    r = subprocess.run([ZEBCFG, *args], input=stdin, capture_output=True, text=True, timeout=60)
    return r.returncode, r.stdout, r.stderr


# A table of records and inputs, partly wrong on purpose.
CASES = [
    ("ZEBCFG_NETWORK", os.path.join(EXAMPLES, "network.json")),
    ("ZEBCFG_SYS", os.path.join(EXAMPLES, "system.json")),
    ("ZEBINFO_DST", None),
    ("ZEBWORK_DAY", None),
]


@pytest.mark.parametrize("type_,path", CASES)
def test_normalize_and_check_match_zebcfg(type_, path, tmp_path):
    if path is None:
        text = json.dumps({"Mode": 9, "Weeks": 7, "bogus": [1, 2]})
        path = str(tmp_path / "in.json")
        with open(path, "w") as f:
            f.write(text)
    with open(path) as f:
        text = f.read()
    rc, out, _ = zebcfg("normalize", type_, path, "--compact")
    assert rc == 0
    assert zebconfig.normalize(type_, json.loads(text)) == json.loads(out)
    rc, out, _ = zebcfg("check", "--format", "json", type_, path)
    want = [json.loads(line) for line in out.splitlines() if line.strip()]
    got = zebconfig.check(type_, text)
    assert len(got) == len(want)
    for g, w in zip(got, want):
        assert (g.kind, g.pointer, g.path, g.message) == (w["kind"], w["pointer"], w["path"], w["message"])
        assert (g.line, g.column) == (w.get("line"), w.get("column"))
        assert g.old == w.get("before") and g.new == w.get("after")
    # From a dict the same findings, without places.
    assert [f.message for f in zebconfig.check(type_, json.loads(text))] == [w["message"] for w in want]


def test_catalogue_schema_defaults_and_diff():
    names = {r["name"]: r for r in zebconfig.records()}
    assert "ZEBCFG_NETWORK" in names and isinstance(names["ZEBCFG_NETWORK"]["per_channel"], bool)
    rc, out, _ = zebcfg("defaults", "ZEBCFG_SYS", "--compact")
    assert zebconfig.defaults("ZEBCFG_SYS") == json.loads(out)
    assert zebconfig.schema("ZEBWORK_DAY")["$id"].endswith("ZEBWORK_DAY")
    assert zebconfig.schema("zebwork_day", written=True)["title"]
    d = zebconfig.diff("ZEBINFO_DST", {"Mode": 1}, {"Mode": 2, "Weeks": 9})
    assert [(f.kind, f.path) for f in d] == [("differs", "Mode"), ("differs", "Weeks")]
    # Secrets stay hidden in findings.
    f = zebconfig.check("ZEBCFG_SYS", {"admin_password": "hunter2"})
    assert f and "hunter2" not in str(f[0]) and "hunter2" not in json.dumps(f[0].old)
    with pytest.raises(KeyError, match="ZEBCFG_NETWORK"):
        zebconfig.normalize("ZEBCFG_NETWRK", {})
    with pytest.raises(zebconfig.JsonSyntaxError) as e:
        zebconfig.check("ZEBCFG_SYS", '{"Video_std": 1,\n "Flag": }')
    assert (e.value.line, e.value.column) == (2, 10)


@pytest.mark.parametrize("bad,error", [
    (object(), TypeError),
    ({1: 2}, TypeError),
    ({"a": 2 ** 70}, OverflowError),
    ({"a": float("nan")}, ValueError),
    ([], ValueError),          # not the record's JSON kind
    (None, ValueError),
])
def test_misuse_raises_and_never_crashes(bad, error):
    with pytest.raises(error):
        zebconfig.normalize("ZEBCFG_SYS", bad)


def test_recursive_and_deep_input_raise():
    loop = {}
    loop["me"] = loop
    with pytest.raises(ValueError):
        zebconfig.check("ZEBCFG_SYS", loop)
    deep = []
    for _ in range(10000):
        deep = [deep]
    with pytest.raises(ValueError):
        zebconfig.check("ZEBCFG_SYS", {"x": deep})


def test_store_round_trip_and_damage(tmp_path):
    path = str(tmp_path / "s.db")
    with zebconfig.Store(path, create=True) as s:
        findings = s.set("ZEBCFG_SYS", [{"hostname": "nvr-hall", "Video_std": 9}])
        assert [f.kind for f in findings] == ["out-of-range"] and findings[0].row == 0
        assert findings[0].pointer == "/Video_std"
        assert s.show("ZEBCFG_SYS")[0]["hostname"] == "nvr-hall"
        profile = s.export()
        s.reset("ZEBCFG_SYS")
        assert s.show("ZEBCFG_SYS")[0]["hostname"] != "nvr-hall"
        s.import_(profile)
        assert s.show("ZEBCFG_SYS")[0]["Video_std"] == 7
        assert s.verify() == []
        # Held: a second opener is refused while the first has it.
        with pytest.raises(zebconfig.StoreError):
            zebconfig.Store(path)
    with pytest.raises(zebconfig.StoreError):
        s.show("ZEBCFG_SYS")  # closed
    # Damage: a byte flipped in a row; the store refuses and the file stays.
    with open(path, "r+b") as f:
        data = bytearray(f.read())
        at = data.find(b"nvr-hall")
        assert at > 0
        data[at] ^= 0x20
        f.seek(0)
        f.write(data)
    before = open(path, "rb").read()
    with pytest.raises(zebconfig.DamagedStoreError):
        with zebconfig.Store(path) as s:
            problems = s.verify()
            if problems:
                raise zebconfig.DamagedStoreError(problems[0])
    assert open(path, "rb").read() == before


class Zebd:
    def __init__(self, folder, port=0):
        self.folder = folder
        self.proc = subprocess.Popen(
            [ZEBD, "--store", os.path.join(folder, "zebd.db"), "--listen", f"127.0.0.1:{port}",
             "--token-file", os.path.join(folder, "token")],
            stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
        for line in self.proc.stderr:
            if line.startswith("listening on http://127.0.0.1:"):
                self.port = int(line.rsplit(":", 1)[1])
                break
        else:
            raise RuntimeError("zebd did not start")
        threading.Thread(target=lambda: [None for _ in self.proc.stderr], daemon=True).start()
        self.url = f"http://127.0.0.1:{self.port}"
        self.token_file = os.path.join(folder, "token")

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait()


@pytest.fixture
def service(tmp_path):
    z = Zebd(str(tmp_path))
    yield z
    z.kill()


def test_client_get_put_conflict_call(service):
    c = zebconfig.Client(service.url, token_file=service.token_file)
    rows, etag = c.get("ZEBCFG_SYS")
    rows[0]["Video_std"] = 9
    stored, findings = c.put("ZEBCFG_SYS", rows, if_match=etag)
    assert stored[0]["Video_std"] == 7 and [f.kind for f in findings] == ["out-of-range"]
    with pytest.raises(zebconfig.ConflictError) as e:
        c.put("ZEBCFG_SYS", rows, if_match=etag)
    assert e.value.rows == stored and e.value.etag and e.value.etag != etag
    answer = c.call("GetSYSCfg")
    assert answer["error"] == 0 and answer["response"]["Video_std"] == 7
    with pytest.raises(zebconfig.ServiceError) as e:
        zebconfig.Client(service.url, token="wrong").get("ZEBCFG_SYS")
    assert e.value.http == 401


def test_event_iterator_resumes_across_a_restart(tmp_path):
    z = Zebd(str(tmp_path))
    c = zebconfig.Client(z.url, token_file=z.token_file)
    events = c.events(["ZEBCFG_SYS"])
    seen = []

    def follow():
        for e in events:
            seen.append(e)
            commits = [x for x in seen if x["event"] == "commit"]
            # Every commit, or a resync (the service restarted: read the tables).
            if len(commits) >= 3 or (e["event"] == "resync" and len(commits) >= 1):
                break

    t = threading.Thread(target=follow, daemon=True)
    t.start()
    time.sleep(0.5)
    rows, _ = c.get("ZEBCFG_SYS")
    rows[0]["device_num"] = 1
    c.put("ZEBCFG_SYS", rows)
    time.sleep(0.5)
    port = z.port
    z.kill()
    z = Zebd(str(tmp_path), port)
    try:
        for n in (2, 3):
            for _ in range(50):
                try:
                    rows[0]["device_num"] = n
                    c.put("ZEBCFG_SYS", rows)
                    break
                except zebconfig.ServiceError:
                    time.sleep(0.1)
        t.join(20)
        assert not t.is_alive()
        kinds = [e["event"] for e in seen]
        commits = [e for e in seen if e["event"] == "commit"]
        assert commits[0]["data"]["type"] == "ZEBCFG_SYS"
        # Every commit once, or a resync before what followed the restart.
        assert len(commits) == 3 or "resync" in kinds
        assert c.get("ZEBCFG_SYS")[0][0]["device_num"] == 3
    finally:
        events.close()
        z.kill()


def test_threads_share_one_client(service):
    c = zebconfig.Client(service.url, token_file=service.token_file)
    errors = []

    def work():
        try:
            for _ in range(20):
                c.get("ZEBCFG_NETWORK")
        except Exception as e:  # noqa: BLE001 - reported below
            errors.append(e)

    ts = [threading.Thread(target=work) for _ in range(8)]
    for t in ts:
        t.start()
    for t in ts:
        t.join()
    assert errors == []


def test_help_explains():
    assert "device" in zebconfig.check.__doc__
    assert zebconfig.Store.__doc__ and zebconfig.Client.put.__doc__
