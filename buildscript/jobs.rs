//! Runs the build script's compiles in the job slots cargo hands out: its jobserver, the
//! protocol of GNU make, is a pipe (or a named FIFO) holding one byte for each free slot beyond
//! the one every job has. A compile starts once it holds a byte and gives it back when done.
//! Without a jobserver (one that is not a POSIX pipe, as on Windows), the compiles run one at
//! a time in the build script's own slot.

use std::io;
use std::process::{Command, ExitStatus};

/// Runs every command in cargo's job slots and gives each one's exit status, in order, or why
/// it could not start.
pub fn run_all(commands: Vec<Command>) -> Vec<io::Result<ExitStatus>> {
    let flags = ["CARGO_MAKEFLAGS", "MAKEFLAGS", "MFLAGS"]
        .iter()
        .find_map(|name| std::env::var(name).ok())
        .unwrap_or_default();
    run_in(parse_auth(&flags).as_ref(), commands)
}

/// The same with the jobserver at `auth`.
pub fn run_in(auth: Option<&Auth>, commands: Vec<Command>) -> Vec<io::Result<ExitStatus>> {
    match auth.and_then(posix::Jobserver::open) {
        Some(jobserver) => posix::run_all(jobserver, commands),
        None => commands.into_iter().map(|mut c| c.status()).collect(),
    }
}

/// Where the jobserver is, from cargo's flags: `--jobserver-auth=R,W` (descriptors this process
/// inherited), or `fifo:PATH`; `--jobserver-fds=R,W` for older makes.
#[derive(Debug, PartialEq)]
pub enum Auth {
    Fds(u32, u32),
    Fifo(String),
}

pub fn parse_auth(flags: &str) -> Option<Auth> {
    let value = flags.split_whitespace().rev().find_map(|flag| {
        flag.strip_prefix("--jobserver-auth=")
            .or_else(|| flag.strip_prefix("--jobserver-fds="))
    })?;
    if let Some(path) = value.strip_prefix("fifo:") {
        return Some(Auth::Fifo(path.to_string()));
    }
    let (read, write) = value.split_once(',')?;
    Some(Auth::Fds(read.parse().ok()?, write.parse().ok()?))
}

#[cfg(unix)]
mod posix {
    use super::Auth;
    use std::fs::{self, File, OpenOptions};
    use std::io::{self, Read, Write};
    use std::mem::ManuallyDrop;
    use std::os::unix::fs::FileTypeExt;
    use std::os::unix::io::FromRawFd;
    use std::process::{Command, ExitStatus};
    use std::sync::Arc;
    use std::thread;
    use std::time::Duration;

    pub struct Jobserver {
        // Never closed: inherited descriptors are cargo's, and the process ends soon after.
        read: ManuallyDrop<File>,
        write: ManuallyDrop<File>,
    }

    impl Jobserver {
        pub fn open(auth: &Auth) -> Option<Jobserver> {
            match *auth {
                Auth::Fifo(ref path) => {
                    let open = || OpenOptions::new().read(true).write(true).open(path).ok();
                    Some(Jobserver {
                        read: ManuallyDrop::new(open()?),
                        write: ManuallyDrop::new(open()?),
                    })
                }
                Auth::Fds(read, write) => Some(Jobserver {
                    read: ManuallyDrop::new(inherited_pipe(read)?),
                    write: ManuallyDrop::new(inherited_pipe(write)?),
                }),
            }
        }

        /// Waits for a free slot and takes its byte.
        pub fn acquire(&self) -> io::Result<u8> {
            let mut byte = [0u8];
            loop {
                match (&*self.read).read(&mut byte) {
                    Ok(1) => return Ok(byte[0]),
                    Ok(_) => return Err(io::ErrorKind::UnexpectedEof.into()),
                    Err(e) if e.kind() == io::ErrorKind::Interrupted => {}
                    // A pipe another make left non-blocking.
                    Err(e) if e.kind() == io::ErrorKind::WouldBlock => {
                        thread::sleep(Duration::from_millis(5));
                    }
                    Err(e) => return Err(e),
                }
            }
        }

        pub fn release(&self, byte: u8) -> io::Result<()> {
            (&*self.write).write_all(&[byte])
        }
    }

    /// Descriptor `fd` as a file, when it is open and a pipe: a jobserver that the flags name
    /// but that this process did not inherit is none.
    fn inherited_pipe(fd: u32) -> Option<File> {
        let fd = i32::try_from(fd).ok()?;
        let kind = fs::metadata(format!("/dev/fd/{fd}")).ok()?.file_type();
        if !kind.is_fifo() {
            return None;
        }
        // SAFETY: the descriptor is open (above) and stays open: the file is never dropped.
        Some(unsafe { File::from_raw_fd(fd) })
    }

    pub fn run_all(jobserver: Jobserver, commands: Vec<Command>) -> Vec<io::Result<ExitStatus>> {
        let jobserver = Arc::new(jobserver);
        // The build script's own slot joins the others, and is taken back at the end: then
        // one byte is as good as another, and a compile never waits while a slot of ours idles.
        if jobserver.release(b'+').is_err() {
            return commands.into_iter().map(|mut c| c.status()).collect();
        }
        let mut running = Vec::new();
        for mut command in commands {
            let byte = match jobserver.acquire() {
                Ok(byte) => byte,
                Err(e) => {
                    running.push(thread::spawn(move || Err(e)));
                    continue;
                }
            };
            let jobserver = Arc::clone(&jobserver);
            running.push(thread::spawn(move || {
                let status = command.status();
                let _ = jobserver.release(byte);
                status
            }));
        }
        let statuses = running
            .into_iter()
            .map(|t| {
                t.join()
                    .unwrap_or_else(|_| Err(io::Error::other("a compile thread panicked")))
            })
            .collect();
        let _ = jobserver.acquire();
        statuses
    }
}

#[cfg(not(unix))]
mod posix {
    use std::io;
    use std::process::{Command, ExitStatus};

    use super::Auth;

    pub enum Jobserver {}

    impl Jobserver {
        pub fn open(_: &Auth) -> Option<Jobserver> {
            None
        }
    }

    pub fn run_all(jobserver: Jobserver, _: Vec<Command>) -> Vec<io::Result<ExitStatus>> {
        match jobserver {}
    }
}
