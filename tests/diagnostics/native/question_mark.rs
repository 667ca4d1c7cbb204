// Native `async fn` in traits: the same program as ../question_mark.rs without the attribute.
#[derive(Debug)]
struct ConfigError;

trait Config {
    async fn port(&self) -> Result<u16, ConfigError>;
    async fn host(&self) -> Result<String, ConfigError>;
    async fn retries(&self) -> u8;
}

struct Env(String);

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
