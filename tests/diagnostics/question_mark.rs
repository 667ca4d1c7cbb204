// `?` on an error that does not convert into the method's error type, on an `Option` in a
// method returning `Result`, and in a method that returns no `Result` at all.
use plovis::plovis;

#[derive(Debug)]
struct ConfigError;

#[plovis]
trait Config {
    async fn port(&self) -> Result<u16, ConfigError>;
    async fn host(&self) -> Result<String, ConfigError>;
    async fn retries(&self) -> u8;
}

struct Env(String);

#[plovis]
impl Config for Env {
    async fn port(&self) -> Result<u16, ConfigError> {
        let port = self.0.parse::<u16>()?;
        Ok(port)
    }

    async fn host(&self) -> Result<String, ConfigError> {
        let host = self.0.split(':').next()?;
        Ok(host.to_owned())
    }

    async fn retries(&self) -> u8 {
        let n = self.0.parse::<u8>()?;
        n
    }
}

fn main() {}
