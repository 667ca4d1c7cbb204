//! The build script's client of cargo's jobserver: how it reads cargo's flags, and that its
//! compiles never run in more slots than it holds and give every slot back.

#[allow(dead_code)]
#[path = "../buildscript/jobs.rs"]
mod jobs;

use jobs::{parse_auth, Auth};

#[test]
fn reads_the_jobserver_from_make_flags() {
    let cases: &[(&str, Option<Auth>)] = &[
        (
            "-j --jobserver-fds=6,7 --jobserver-auth=6,7",
            Some(Auth::Fds(6, 7)),
        ),
        ("-j3 --jobserver-fds=3,4", Some(Auth::Fds(3, 4))),
        (
            " -j --jobserver-auth=fifo:/tmp/GMfifo1",
            Some(Auth::Fifo("/tmp/GMfifo1".into())),
        ),
        // The last one counts, as for make.
        (
            "--jobserver-auth=3,4 --jobserver-auth=8,9",
            Some(Auth::Fds(8, 9)),
        ),
        ("-j4", None),
        ("", None),
        ("--jobserver-auth=3", None),
        ("--jobserver-auth=a,b", None),
    ];
    for (flags, want) in cases {
        assert_eq!(&parse_auth(flags), want, "{flags:?}");
    }
}

// Four compiles in a jobserver with one free slot, beside the build script's own: at most two
// at a time, one that cannot start is reported in its place, and afterwards the jobserver
// holds exactly the slot it held before.
#[cfg(target_os = "linux")]
#[test]
fn runs_in_the_slots_it_holds_and_gives_them_back() {
    use std::fs::{self, OpenOptions};
    use std::io::{Read, Write};
    use std::os::unix::fs::OpenOptionsExt;
    use std::process::Command;

    const O_NONBLOCK: i32 = 0o4000;
    let dir = std::env::temp_dir().join(format!("plovis-jobs-{}", std::process::id()));
    let _ = fs::remove_dir_all(&dir);
    fs::create_dir_all(&dir).unwrap();
    let fifo = dir.join("fifo");
    let log = dir.join("log");
    assert!(Command::new("mkfifo")
        .arg(&fifo)
        .status()
        .unwrap()
        .success());
    let mut pool = OpenOptions::new()
        .read(true)
        .write(true)
        .custom_flags(O_NONBLOCK)
        .open(&fifo)
        .unwrap();
    pool.write_all(b"x").unwrap();

    let script = format!(
        "echo start >> {0}; sleep 0.2; echo end >> {0}",
        log.display()
    );
    let mut commands: Vec<Command> = (0..3)
        .map(|_| {
            let mut c = Command::new("sh");
            c.args(["-c", &script]);
            c
        })
        .collect();
    commands.insert(1, Command::new("/nonexistent/c++"));
    let statuses = jobs::run_in(Some(&Auth::Fifo(fifo.display().to_string())), commands);

    assert_eq!(statuses.len(), 4);
    assert!(statuses[1].is_err());
    for i in [0, 2, 3] {
        assert!(statuses[i].as_ref().unwrap().success());
    }
    let (mut running, mut most) = (0, 0);
    for line in fs::read_to_string(&log).unwrap().lines() {
        running += if line == "start" { 1 } else { -1 };
        most = most.max(running);
    }
    assert_eq!(running, 0);
    assert!(most <= 2, "{most} compiles at once in two slots");
    let mut left = [0u8; 8];
    assert_eq!(
        pool.read(&mut left).unwrap(),
        1,
        "the jobserver's slots afterwards"
    );
    fs::remove_dir_all(&dir).unwrap();
}
